; total.asm - adds the numbers 1 to 100 (64 hex) and stores the total, 13BA, at DS:0100
; CX counts down from 64 to 1; each pass adds it to AX
MOV CX,64
XOR AX,AX
; 0005: the loop
ADD AX,CX
LOOP 5
MOV [0100],AX
RETF
