; frame.asm - draws a frame of box-drawing characters into box$, with labels
; CALL ABSOLUTE(box$, SADD(asm$))
; box$ holds three rows of LEN(box$) \ 3 characters: the top row becomes ╔═══╗, the
; bottom row ╚═══╝, the middle row gets ║ at both ends and keeps what stands between.
; The quoted characters are UTF-8 here; debug writes their CP437 bytes (╔ is C9) under
; a UTF-8 locale, and a copy of this file saved in CP437 gives the same bytes.
PUSH BP
MOV BP,SP
PUSH SI
PUSH DI
MOV SI,[BP+6]
MOV AX,[SI]
MOV DI,[SI+2]
; AX: the width of a row; narrower than two, there is no frame to draw
XOR DX,DX
MOV BX,3
DIV BX
CMP AX,2
JB done
MOV BX,AX
MOV CX,AX
DEC CX
MOV SI,DI
; the corners and the sides: CX steps from one end of a row to the other
MOV BYTE PTR [DI],'╔'
ADD DI,CX
MOV BYTE PTR [DI],'╗'
INC DI
MOV BYTE PTR [DI],'║'
ADD DI,CX
MOV BYTE PTR [DI],'║'
INC DI
MOV BYTE PTR [DI],'╚'
ADD DI,CX
MOV BYTE PTR [DI],'╝'
; the lines between the corners, in the top row and two rows down
DEC CX
JCXZ done
LEA DI,[SI+1]
SHL BX,1
next: MOV BYTE PTR [DI],'═'
MOV BYTE PTR [BX+DI],'═'
INC DI
LOOP next
done: POP DI
POP SI
POP BP
RETF 2
