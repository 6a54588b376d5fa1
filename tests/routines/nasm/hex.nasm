; hex.nasm - the twin of hex.asm: writes the word at DS:0100 as four hex digits
; at DS:0200, looking each digit up with XLAT in a table after the code
bits 16
cpu 8086
org 0
        call base
base:   pop bx
        add bx, digits - base
        mov dx, [0x100]
        mov di, 0x200
        mov cx, 4
next:   push cx
        mov cl, 4
        rol dx, cl
        mov al, dl
        call put
        pop cx
        loop next
        retf
put:    and al, 0xf
        cs
        xlatb
        mov [di], al
        inc di
        ret
digits: db "0123456"
        db 0x37, 0x38, 0x39, 0x41, 0x42, 0x43, 0x44
        db 'EF'
