; jumps.asm - compares pairs of words and records which conditions hold, with every kind of conditional jump;
; the subroutine at 005F takes its second operand on the stack and returns with RET 2.
; in:  DS:0100 the number of pairs, then the pairs; out: DS:0200 one word per pair (DL from the
;      skip-if-not jumps, DH from the jump-if ones: equal 01, above 02, below 04, greater 08, less 10,
;      overflow 20, sign 40, parity even 80), then LOOPE and LOOPNE searches, JCXZ, CALL BX
CLD
MOV SI,100
LODSW
MOV CX,AX
MOV DI,200
JCXZ 001B
; 000C: pair
LODSW
MOV DX,AX
LODSW
PUSH AX
MOV AX,DX
CALL 005F
MOV AX,DX
STOSW
LOOP 000C
; 001B: scan
MOV SI,200
MOV CX,5
; 0021: finda
LODSW
TEST AL,2
LOOPE 0021
MOV [20A],SI
MOV [20C],CX
MOV SI,200
MOV CX,5
; 0034: findec
LODSW
CMP AL,EC
LOOPNE 0034
MOV [20E],SI
MOV [210],CX
XOR CX,CX
JCXZ 0049
MOV [212],SP
; 0049: here
CALL 004C
; 004C: getip
POP BX
ADD BX,F
MOV AX,21
CALL BX
MOV [214],AX
JMP NEAR 005E
; 005B: twice
ADD AX,AX
RET
; 005E: finish
RETF
; 005F: classify
PUSH BP
MOV BP,SP
MOV BX,[BP+4]
XOR DX,DX
CMP AX,BX
PUSHF
JNE 006F
OR DL,1
; 006F: c1
POPF
PUSHF
JBE 0076
OR DL,2
; 0076: c2
POPF
PUSHF
JNB 007D
OR DL,4
; 007D: c3
POPF
PUSHF
JLE 0084
OR DL,8
; 0084: c4
POPF
PUSHF
JNL 008B
OR DL,10
; 008B: c5
POPF
PUSHF
JNO 0092
OR DL,20
; 0092: c6
POPF
PUSHF
JNS 0099
OR DL,40
; 0099: c7
POPF
PUSHF
JPO 00A0
OR DL,80
; 00A0: c8
POPF
PUSHF
JE 00A6
JMP SHORT 00A9
; 00A6: s1
OR DH,1
; 00A9: n1
POPF
PUSHF
JA 00AF
JMP SHORT 00B2
; 00AF: s2
OR DH,2
; 00B2: n2
POPF
PUSHF
JB 00B8
JMP SHORT 00BB
; 00B8: s3
OR DH,4
; 00BB: n3
POPF
PUSHF
JG 00C1
JMP SHORT 00C4
; 00C1: s4
OR DH,8
; 00C4: n4
POPF
PUSHF
JL 00CA
JMP SHORT 00CD
; 00CA: s5
OR DH,10
; 00CD: n5
POPF
PUSHF
JO 00D3
JMP SHORT 00D6
; 00D3: s6
OR DH,20
; 00D6: n6
POPF
PUSHF
JS 00DC
JMP SHORT 00DF
; 00DC: s7
OR DH,40
; 00DF: n7
POPF
PUSHF
JPE 00E5
JMP SHORT 00E8
; 00E5: s8
OR DH,80
; 00E8: n8
POPF
POP BP
RET 2
