;category: Terreni
*PRATO, Prato: brevi tratti verticali sfalsati
90, 0,0, 0.5,0.5, 0.15,-0.85
*ACQUA, Acqua: tratti orizzontali sfalsati
0, 0,0, 0.6,0.3, 0.8,-0.4
*SABBIA, Sabbia: punti sfalsati
0, 0,0, 0.15,0.2, 0,-0.3
45, 0,0, 0,0.45, 0,-0.6
*COLTIVO, Terreno coltivato: filari tratteggiati
0, 0,0, 0,0.4
0, 0,0.2, 0.3,0.4, 0.2,-0.2
