; sum.nasm - the twin of sum.asm: total% = 1 + 2 + ... + n%
bits 16
cpu 8086
org 0
        push bp
        mov bp, sp
        mov bx, [bp+8]          ; n%
        mov cx, [bx]
        xor ax, ax
        jcxz store
next:   add ax, cx
        loop next
store:  mov bx, [bp+6]          ; total%
        mov [bx], ax
        pop bp
        retf 4
