; divide.nasm - the twin of divide.asm: q% = a% \ b%, r% = a% MOD b%
bits 16
cpu 8086
org 0
        push bp
        mov bp, sp
        mov bx, [bp+12]         ; a%
        mov ax, [bx]
        mov bx, [bp+10]         ; b%
        mov cx, [bx]
        jcxz done
        cwd
        idiv cx
        mov bx, [bp+8]          ; q%
        mov [bx], ax
        mov bx, [bp+6]          ; r%
        mov [bx], dx
done:   pop bp
        retf 8
