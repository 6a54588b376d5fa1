; hexword.asm - writes n% as four hexadecimal digits into text$, with labels
; CALL ABSOLUTE(n%, text$, SADD(asm$))
; text$ must hold four characters (text$ = SPACE$(4)); any other length leaves it as it is.
; Labels name the jump targets. A label's value is its offset from the start of the
; routine, so the address of the digit table is that offset plus where the routine lies:
; CALL pushes the address of BASE, POP takes it, and DIGITS-BASE is added to it.
PUSH BP
MOV BP,SP
PUSH SI
PUSH DI
CALL base
base: POP BX
ADD BX,digits-base
; two arguments: n% at [BP+8], text$ at [BP+6]
MOV SI,[BP+8]
MOV DX,[SI]
MOV SI,[BP+6]
CMP WORD PTR [SI],4
JNZ done
MOV DI,[SI+2]
MOV CX,4
; the top four bits of DX become the next digit
next:
PUSH CX
MOV CL,4
ROL DX,CL
POP CX
MOV AL,DL
AND AL,0F
XLAT
MOV [DI],AL
INC DI
LOOP next
done: POP DI
POP SI
POP BP
RETF 4
digits: DB '012345'
DB '6789AB'
DB 'CDEF'
