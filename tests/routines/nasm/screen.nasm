; screen.nasm - the twin of screen.asm: writes HEXWELD in yellow on blue at the
; top left of the colour text screen (B800:0000), then a short 1000 Hz beep
bits 16
cpu 8086
org 0
        push es
        mov ax, 0xb800
        mov es, ax
        xor di, di
        call base
base:   pop si
        add si, cells - base
        mov cx, 7
        cld
next:   cs
        lodsw
        stosw
        loop next
        pop es
        mov al, 0xb6
        out 0x43, al
        mov ax, 0x4a9
        out 0x42, al
        mov al, ah
        out 0x42, al
        in al, 0x61
        or al, 3
        mov dx, 0x61
        out dx, al
        mov cx, 0x800
pause:  loop pause
        in al, dx
        and al, 0xfc
        out dx, al
        retf
cells:  dw 0x1e48, 0x1e45, 0x1e58
        dw 0x1e57, 0x1e45, 0x1e4c
        dw 0x1e44
