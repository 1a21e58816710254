#pragma once
// Reading and resetting a 3D roto-translation result by its kind: kinds 1, 3 and 4 keep the
// translation at values 0-2 and the rotations at 3-5, kind 1 its scale at 6; kind 2 has them one
// value later and three scales at 7-9 (the first is the one shown). Kinds 3 and 4 have scale 1.

struct SGeoRef3DResult;

// Identity matrix, zero translation and rotations, unit scales; kind and error flag are kept.
void InitGeoRef3DResult(SGeoRef3DResult* record);
// Another kind is an internal error: zeros.
void GetGeoRef3DTranslation(const SGeoRef3DResult& record, double out[3]);
void GetGeoRef3DRotation(const SGeoRef3DResult& record, double out[3]);
double GetGeoRef3DScale(const SGeoRef3DResult& record);
