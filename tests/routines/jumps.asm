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
; 000C: next pair: its second word goes on the stack for the subroutine at 005F
LODSW
MOV DX,AX
LODSW
PUSH AX
MOV AX,DX
CALL 005F
MOV AX,DX
STOSW
LOOP 000C
; 001B: search the results
MOV SI,200
MOV CX,5
; 0021: LOOPE: the first result with "above"
LODSW
TEST AL,2
LOOPE 0021
MOV [20A],SI
MOV [20C],CX
MOV SI,200
MOV CX,5
; 0034: LOOPNE: the result ECEC
LODSW
CMP AL,EC
LOOPNE 0034
MOV [20E],SI
MOV [210],CX
XOR CX,CX
JCXZ 0049
MOV [212],SP
; 0049: JCXZ with CX 0 jumps here, over the store
CALL 004C
; 004C: BX = the address of this POP, wherever the code sits
POP BX
ADD BX,F
MOV AX,21
CALL BX
MOV [214],AX
JMP NEAR 005E
; 005B: subroutine reached through CALL BX: doubles AX
ADD AX,AX
RET
; 005E: the end, reached by JMP NEAR
RETF
; 005F: subroutine: compare AX with the word at [BP+4]; DL and DH get the conditions that hold
PUSH BP
MOV BP,SP
MOV BX,[BP+4]
XOR DX,DX
CMP AX,BX
PUSHF
JNE 006F
OR DL,1
; 006F: skip-if-not: next
POPF
PUSHF
JBE 0076
OR DL,2
; 0076: skip-if-not: next
POPF
PUSHF
JNB 007D
OR DL,4
; 007D: skip-if-not: next
POPF
PUSHF
JLE 0084
OR DL,8
; 0084: skip-if-not: next
POPF
PUSHF
JNL 008B
OR DL,10
; 008B: skip-if-not: next
POPF
PUSHF
JNO 0092
OR DL,20
; 0092: skip-if-not: next
POPF
PUSHF
JNS 0099
OR DL,40
; 0099: skip-if-not: next
POPF
PUSHF
JPO 00A0
OR DL,80
; 00A0: skip-if-not: next
POPF
PUSHF
JE 00A6
JMP SHORT 00A9
; 00A6: the condition holds
OR DH,1
; 00A9: jump-if: next
POPF
PUSHF
JA 00AF
JMP SHORT 00B2
; 00AF: the condition holds
OR DH,2
; 00B2: jump-if: next
POPF
PUSHF
JB 00B8
JMP SHORT 00BB
; 00B8: the condition holds
OR DH,4
; 00BB: jump-if: next
POPF
PUSHF
JG 00C1
JMP SHORT 00C4
; 00C1: the condition holds
OR DH,8
; 00C4: jump-if: next
POPF
PUSHF
JL 00CA
JMP SHORT 00CD
; 00CA: the condition holds
OR DH,10
; 00CD: jump-if: next
POPF
PUSHF
JO 00D3
JMP SHORT 00D6
; 00D3: the condition holds
OR DH,20
; 00D6: jump-if: next
POPF
PUSHF
JS 00DC
JMP SHORT 00DF
; 00DC: the condition holds
OR DH,40
; 00DF: jump-if: next
POPF
PUSHF
JPE 00E5
JMP SHORT 00E8
; 00E5: the condition holds
OR DH,80
; 00E8: jump-if: next
POPF
POP BP
RET 2
