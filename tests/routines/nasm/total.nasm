; total.nasm - the twin of total.asm: adds 1 to 100 and stores the total at DS:0100
bits 16
cpu 8086
org 0
        mov cx, 0x64
        xor ax, ax
next:   add ax, cx
        loop next
        mov [0x100], ax
        retf
