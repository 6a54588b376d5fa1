; bits.asm - bit tricks on the word at DS:0100: population count (DS:0200), bit reversal (DS:0202),
; then a row of rotates, shifts (by 1 and by CL) and logic on it stored from DS:0210; BP collects the carry out of each shift
MOV BX,[100]
XOR AX,AX
MOV CX,10
; 0009: count: shift out the low bit, add it to AL
SHR BX,1
ADC AL,0
LOOP 0009
MOV [200],AL
MOV BX,[100]
MOV CX,10
; 0019: reverse: shift out of BX at the right, into DX at the right
SHR BX,1
RCL DX,1
LOOP 0019
MOV [202],DX
MOV BX,[100]
MOV DI,210
CLD
XOR BP,BP
MOV CL,4
MOV AX,BX
ROL AX,CL
RCL BP,1
STOSW
MOV AX,BX
ROR AX,1
RCL BP,1
STOSW
MOV AX,BX
SAR AX,CL
RCL BP,1
STOSW
MOV AX,BX
SHR AX,CL
RCL BP,1
STOSW
MOV AX,BX
SHL AX,1
RCL BP,1
STOSW
MOV AX,BX
SAL AX,CL
RCL BP,1
STOSW
STC
MOV AX,BX
RCL AX,1
RCL BP,1
STOSW
CLC
MOV AX,BX
RCR AX,1
RCL BP,1
STOSW
MOV AX,BX
AND AX,FF0
STOSW
MOV AX,BX
OR AX,F
STOSW
MOV AX,BX
XOR AX,FF00
STOSW
MOV AX,BX
NOT AX
STOSW
SHL BYTE PTR [102],1
SHR WORD PTR [104],CL
ROR BYTE PTR [106],CL
TEST BX,8000
RETF
