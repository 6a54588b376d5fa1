; hexword.nasm - the twin of hexword.asm: n% as four hex digits in text$
bits 16
cpu 8086
org 0
        push bp
        mov bp, sp
        push si
        push di
        call base
base:   pop bx
        add bx, digits-base     ; the table, wherever the code lies
        mov si, [bp+8]          ; n%
        mov dx, [si]
        mov si, [bp+6]          ; text$'s descriptor
        cmp word [si], 4
        jnz done
        mov di, [si+2]          ; the characters
        mov cx, 4
next:   push cx
        mov cl, 4
        rol dx, cl
        pop cx
        mov al, dl
        and al, 0x0f
        xlat
        mov [di], al
        inc di
        loop next
done:   pop di
        pop si
        pop bp
        retf 4
digits: db '0123456789ABCDEF'
