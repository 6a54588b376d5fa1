; strings.nasm - the twin of strings.asm: copy, fill, scan, compare, move
; backwards, and string reads through a segment override
bits 16
cpu 8086
org 0
        push es
        push ds
        pop es
        cld
        mov si, 0x200
        mov di, 0x300
        mov cx, 0xe
        rep movsb
        mov di, 0x320
        mov ax, 0x2a2a
        mov cx, 4
        rep
        stosw
        mov di, 0x300
        mov al, 0x20
        mov cx, 0xe
        repz scasb
        dec di
        mov [0x340], di
        mov [0x342], cx
        mov di, 0x300
        mov al, ','
        mov cx, 0xe
        repne scasb
        mov [0x344], di
        mov [0x346], cx
        mov byte [es:0x309], 'w'
        mov si, 0x200
        mov di, 0x300
        mov cx, 0xe
        repe cmpsb
        mov [0x348], si
        mov [0x34a], cx
        mov si, 0x200
        mov di, 0x220
        mov cx, 7
        repnz
        cmpsw
        mov [0x34c], si
        mov [0x34e], di
        std
        mov si, 0x306
        mov di, 0x307
        mov cx, 5
        rep movsb
        cld
        mov si, 0x303
        mov di, 0x303
        mov cx, 5
lower:  lodsb
        or al, 0x20
        stosb
        loop lower
        mov ax, ds
        add ax, 0x30
        mov es, ax
        mov si, 8
        es
        lodsw
        mov bx, 0x20
        mov dl, [es:bx]
        pop es
        retf
