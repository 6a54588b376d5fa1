; frame.nasm - the twin of frame.asm: a frame of CP437 box-drawing characters in box$
bits 16
cpu 8086
org 0
        push bp
        mov bp, sp
        push si
        push di
        mov si, [bp+6]          ; box$'s descriptor
        mov ax, [si]            ; length
        mov di, [si+2]          ; characters
        xor dx, dx
        mov bx, 3
        div bx                  ; AX: the width of a row
        cmp ax, 2
        jb done
        mov bx, ax
        mov cx, ax
        dec cx
        mov si, di
        mov byte [di], 0xC9     ; top left
        add di, cx
        mov byte [di], 0xBB     ; top right
        inc di
        mov byte [di], 0xBA     ; left side
        add di, cx
        mov byte [di], 0xBA     ; right side
        inc di
        mov byte [di], 0xC8     ; bottom left
        add di, cx
        mov byte [di], 0xBC     ; bottom right
        dec cx
        jcxz done
        lea di, [si+1]
        shl bx, 1
next:   mov byte [di], 0xCD     ; top line
        mov byte [bx+di], 0xCD  ; bottom line
        inc di
        loop next
done:   pop di
        pop si
        pop bp
        retf 2
