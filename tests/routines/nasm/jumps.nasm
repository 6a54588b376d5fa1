; jumps.nasm - the twin of jumps.asm: classifies pairs of words with every kind
; of conditional jump, in a subroutine that takes a stack argument
bits 16
cpu 8086
org 0
        cld
        mov si, 0x100
        lodsw
        mov cx, ax
        mov di, 0x200
        jcxz scan
pair:   lodsw
        mov dx, ax
        lodsw
        push ax
        mov ax, dx
        call classify
        mov ax, dx
        stosw
        loop pair
scan:   mov si, 0x200
        mov cx, 5
finda:  lodsw
        test al, 2
        loope finda
        mov [0x20a], si
        mov [0x20c], cx
        mov si, 0x200
        mov cx, 5
findec: lodsw
        cmp al, 0xec
        loopne findec
        mov [0x20e], si
        mov [0x210], cx
        xor cx, cx
        jcxz here
        mov [0x212], sp
here:   call getip
getip:  pop bx
        add bx, twice - getip
        mov ax, 0x21
        call bx
        mov [0x214], ax
        jmp near finish
twice:  add ax, ax
        ret
finish: retf
classify:
        push bp
        mov bp, sp
        mov bx, [bp+4]
        xor dx, dx
        cmp ax, bx
        pushf
        jne c1
        or dl, 1
c1:     popf
        pushf
        jbe c2
        or dl, 2
c2:     popf
        pushf
        jnb c3
        or dl, 4
c3:     popf
        pushf
        jle c4
        or dl, 8
c4:     popf
        pushf
        jnl c5
        or dl, 0x10
c5:     popf
        pushf
        jno c6
        or dl, 0x20
c6:     popf
        pushf
        jns c7
        or dl, 0x40
c7:     popf
        pushf
        jpo c8
        or dl, 0x80
c8:     popf
        pushf
        je s1
        jmp short n1
s1:     or dh, 1
n1:     popf
        pushf
        ja s2
        jmp short n2
s2:     or dh, 2
n2:     popf
        pushf
        jb s3
        jmp short n3
s3:     or dh, 4
n3:     popf
        pushf
        jg s4
        jmp short n4
s4:     or dh, 8
n4:     popf
        pushf
        jl s5
        jmp short n5
s5:     or dh, 0x10
n5:     popf
        pushf
        jo s6
        jmp short n6
s6:     or dh, 0x20
n6:     popf
        pushf
        js s7
        jmp short n7
s7:     or dh, 0x40
n7:     popf
        pushf
        jpe s8
        jmp short n8
s8:     or dh, 0x80
n8:     popf
        pop bp
        ret 2
