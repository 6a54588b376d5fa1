; sum.asm - adds the numbers 1 to n%: total% = 1 + 2 + ... + n%
; CALL ABSOLUTE(n%, total%, SADD(asm$))
; n% from 0 to 255 (the total of 1 to 255, 32640, still fits an INTEGER); n% is left as it was
PUSH BP
MOV BP,SP
; [BP+8] holds the address of n% (the first argument), [BP+6] that of total% (the last)
MOV BX,[BP+8]
MOV CX,[BX]
XOR AX,AX
; 000A: n% = 0 skips the loop
JCXZ 10
; 000C: the loop, CX from n% down to 1
ADD AX,CX
LOOP C
; 0010: store the total
MOV BX,[BP+6]
MOV [BX],AX
POP BP
; two arguments: RETF takes their 4 bytes off the stack
RETF 4
