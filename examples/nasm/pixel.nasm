; pixel.nasm - the twin of pixel.asm: offset% = y% * 320 + x%
bits 16
cpu 186
org 0
        enter 0, 0
        mov bx, [bp+8]          ; y%
        mov ax, [bx]
        shl ax, 6               ; y% * 64
        mov dx, ax
        shl ax, 2               ; y% * 256
        add ax, dx              ; y% * 320
        mov bx, [bp+10]         ; x%
        add ax, [bx]
        mov bx, [bp+6]          ; offset%
        mov [bx], ax
        leave
        retf 6
