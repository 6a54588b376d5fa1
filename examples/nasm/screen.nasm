; screen.nasm - the twin of screen.asm: writes HEXWELD in yellow on blue at the
; top left of the colour text screen (B800:0000)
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
        retf
cells:  dw 0x1e48, 0x1e45, 0x1e58
        dw 0x1e57, 0x1e45, 0x1e4c
        dw 0x1e44
