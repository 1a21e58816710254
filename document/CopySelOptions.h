#pragma once
// Which selected entities the document's copy of the selection duplicates, and where the copies go.

class CDrawing;

struct SCopySelOptions {
    bool Points = true;
    bool PLines = true;
    bool Arcs = true;
    bool Texts = true; // free texts; labels go with their parents
    bool Images = true;
    bool KeepCodes = false;      // the source's code followed by "*" instead of new codes
    CDrawing* Drawing = nullptr; // none: the current drawing
};
