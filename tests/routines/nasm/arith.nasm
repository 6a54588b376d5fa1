; arith.nasm - the twin of arith.asm: 32-bit add and subtract with carry and
; borrow, INC/DEC/NEG/CMP, and the flags each leaves
bits 16
cpu 8086
org 0
        mov ax, [0x100]
        mov dx, [0x102]
        add ax, [0x104]
        adc dx, [0x106]
        mov [0x200], ax
        mov [0x202], dx
        pushf
        pop bx
        and bx, 0x8d5
        mov [0x204], bx
        mov ax, [0x100]
        mov dx, [0x102]
        sub ax, [0x104]
        sbb dx, [0x106]
        mov [0x206], ax
        mov [0x208], dx
        pushf
        pop bx
        and bx, 0x8d5
        mov [0x20a], bx
        stc
        mov al, 0xff
        inc al
        lahf
        mov [0x20c], ah
        dec al
        lahf
        mov [0x20d], ah
        mov cl, 0x80
        dec cl
        pushf
        pop bx
        and bx, 0x8d5
        mov [0x20e], bx
        neg word [0x108]
        sbb cx, cx
        mov [0x210], cx
        add word [0x108], 0x105
        cmp word [0x108], 0x100
        lahf
        mov [0x212], ah
        mov si, [0x108]
        sub si, 0x101
        lahf
        mov [0x213], ah
        retf
