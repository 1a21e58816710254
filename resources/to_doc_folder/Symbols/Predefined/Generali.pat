;category: Generali
; Hatch patterns of the program. Units are drawing units (metres) at scale 1.
; Family: angle, x, y, shift, spacing[, dashes]; a negative dash is a gap, 0 a dot.
*SOLID, Riempimento pieno
*DIAG45, Linee diagonali a 45°
45, 0,0, 0,0.5
*DIAG135, Linee diagonali a 135°
135, 0,0, 0,0.5
*ORIZZONTALE, Linee orizzontali
0, 0,0, 0,0.5
*VERTICALE, Linee verticali
90, 0,0, 0,0.5
*GRIGLIA, Griglia di linee orizzontali e verticali
0, 0,0, 0,0.5
90, 0,0, 0,0.5
*RETE, Rete di linee diagonali incrociate
45, 0,0, 0,0.5
135, 0,0, 0,0.5
*EDIFICATO, Fabbricato: linee diagonali fitte
45, 0,0, 0,0.25
*TRATTEGGIO, Linee diagonali tratteggiate
45, 0,0, 0.25,0.5, 0.5,-0.25
*MATTONI, Muratura di mattoni
0, 0,0, 0,0.25
90, 0,0, 0.25,0.25, 0.25,-0.25
*PUNTI, Punti a griglia regolare
0, 0,0, 0,0.25, 0,-0.25
