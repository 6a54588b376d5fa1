; moves.nasm - the twin of moves.asm: far pointers, segment overrides,
; addressing modes, exchanges, stack and flag transfers
bits 16
cpu 8086
org 0
        push ds
        push es
        les di, [0x100]
        mov ax, [es:di]
        es
        mov dx, [di+2]
        mov [0x200], ax
        mov [0x202], dx
        lds si, [0x100]
        mov bx, [si]
        pop es
        pop ds
        mov [0x204], bx
        mov bx, 0x110
        mov si, 2
        mov ax, [bx+si]
        mov cx, [bx+si+2]
        xchg ax, cx
        xchg cl, ch
        xchg [bx], cx
        lea di, [bx+si+0x20]
        mov [di-2], ax
        push word [bx]
        pop word [0x134]
        mov bp, 0x110
        mov dx, [ds:bp]
        push dx
        mov bp, sp
        inc word [bp]
        pop word [0x136]
        mov ah, 0xc1
        sahf
        cmc
        lahf
        mov [0x138], ah
        cli
        pushf
        pop ax
        sti
        and ax, 0x200
        mov [0x139], al
        mov byte [0x13a], 0x7f
        mov word [0x13b], 0xbeef
        cld
        mov si, 0x110
        mov di, 0x13d
        movsw
        retf
