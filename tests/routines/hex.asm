; hex.asm - writes the word at DS:0100 as four hex digits at DS:0200, looking each digit up with XLAT
; in a table after the code (found wherever the code sits, through CALL and POP; read with a CS: override)
CALL 0003
; 0003: BX = the address of this POP, wherever the code sits
POP BX
ADD BX,24
MOV DX,[100]
MOV DI,200
MOV CX,4
; 0011: next digit: rotate the next nibble to the bottom of DX
PUSH CX
MOV CL,4
ROL DX,CL
MOV AL,DL
CALL 001F
POP CX
LOOP 0011
RETF
; 001F: subroutine: the digit of AL into [DI]
AND AL,F
CS:
XLAT
MOV [DI],AL
INC DI
RET
; 0027: the table of digits
DB "0123456"
DB 37,38,39,41,42,43,44
DB 'EF'
