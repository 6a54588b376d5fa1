; upper.nasm - the twin of upper.asm: capitals for a to z in text$
bits 16
cpu 8086
org 0
        push bp
        mov bp, sp
        push si
        mov si, [bp+6]          ; text$'s descriptor
        mov cx, [si]            ; length
        mov si, [si+2]          ; characters
        jcxz done
one:    mov al, [si]
        cmp al, 'a'
        jb next
        cmp al, 'z'
        ja next
        sub al, 0x20
        mov [si], al
next:   inc si
        loop one
done:   pop si
        pop bp
        retf 2
