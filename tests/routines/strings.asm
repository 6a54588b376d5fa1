; strings.asm - string instructions with every repeat prefix: copies the text at DS:0200 to DS:0300 (REP MOVSB),
; fills DS:0320 (REP STOSW), skips blanks (REPZ SCASB), finds the comma (REPNE SCASB), compares (REPE CMPSB),
; finds the first equal word (REPNZ CMPSW), moves backwards (STD), lowers case (LODSB/STOSB),
; and reads through the ES: override, alone on a line and inside the operand
PUSH ES
PUSH DS
POP ES
CLD
MOV SI,200
MOV DI,300
MOV CX,E
REP MOVSB
MOV DI,320
MOV AX,2A2A
MOV CX,4
REP
STOSW
MOV DI,300
MOV AL,20
MOV CX,E
REPZ SCASB
DEC DI
MOV [340],DI
MOV [342],CX
MOV DI,300
MOV AL,2C
MOV CX,E
REPNE SCASB
MOV [344],DI
MOV [346],CX
MOV BYTE PTR ES:[309],77
MOV SI,200
MOV DI,300
MOV CX,E
REPE CMPSB
MOV [348],SI
MOV [34A],CX
MOV SI,200
MOV DI,220
MOV CX,7
REPNZ
CMPSW
MOV [34C],SI
MOV [34E],DI
STD
MOV SI,306
MOV DI,307
MOV CX,5
REP MOVSB
CLD
MOV SI,303
MOV DI,303
MOV CX,5
; 0081: lower case: LODSB, OR 20, STOSB
LODSB
OR AL,20
STOSB
LOOP 0081
MOV AX,DS
ADD AX,30
MOV ES,AX
MOV SI,8
ES:
LODSW
MOV BX,20
MOV DL,ES:[BX]
POP ES
RETF
