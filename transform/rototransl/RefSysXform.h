#pragma once
// The 4x4 homogeneous transform that carries points from one 3D reference system into another.
// 16 doubles stored column by column (the OpenGL layout: element (r, c) is value 4c + r);
// points are column vectors (x, y, z, 1). Every modifier pre-multiplies: the new operation is
// applied after the transform already held. Quaternions are (w, x, y, z); angles are radians,
// rotations right-handed. Exported from the program for add-on modules.

#define GEMRA_CLASS_EXPORT __attribute__((visibility("default")))

struct CRefSysXformPoint {
    double x = 0, y = 0, z = 0;
};

class GEMRA_CLASS_EXPORT CRefSysXform {
public:
    CRefSysXform();
    CRefSysXform(const double* m);
    CRefSysXform(const float* m);
    CRefSysXform(const double rot[][3], const double* t);
    CRefSysXform& operator=(const double* m);
    CRefSysXform& operator=(const float* m);

    void identity();
    void fromRotTrans(const double rot[][3], const double* t);
    // Columns 0..2 the axis vectors (not normalised), column 3 the origin.
    void fromFrame(const CRefSysXformPoint& ax, const CRefSysXformPoint& ay, const CRefSysXformPoint& az,
                   CRefSysXformPoint& origin);
    void fromQuaternion(const double* q, double tx, double ty, double tz);
    void fromQuaternion(const float* q, float tx, float ty, float tz);
    void fromEuler(double a, double b, double c, int order);
    // Order codes REFSYS_EULER_* of the reference-system library (platform/crs/RefSysEuler.h).
    void fromEuler(const double* angles, int order);

    // Exact comparison with the identity.
    bool isIdentity() const;
    void toQuaternion(double* q) const;
    void toQuaternion(float* q) const;
    // Angle and unit axis of the rotation; angle 0 and axis (0, 0, 1) for none.
    void get_rot(double& angle, double& x, double& y, double& z) const;
    void getTranslation(double* t) const;
    void getTranslation(float* t) const;
    // Rows 0..2 of column i: images of the unit axes (0..2), the translation (3).
    void get_e(int i, double* v) const;
    double& operator()(int r, int c) { return m_m[4 * c + r]; }
    double operator()(int r, int c) const { return m_m[4 * c + r]; }
    operator const double*() const { return m_m; }
    operator double*() { return m_m; }
    // Largest deviation from a rigid transform; 0 for an exact one.
    double test_rigidity() const;

    void translate(double dx, double dy, double dz);
    void translate(const double* d);
    void translate(const float* d);
    void removeTranslation();
    void removeTranslation(double* t);
    void removeTranslation(float* t);
    void scale(double sx, double sy, double sz);
    void scale(const double* s);
    void scale(const float* s);
    void rotX(double a);
    void rotY(double a);
    void rotZ(double a);
    // About an axis through the origin, or through the point p; the axis must not be zero.
    void rot(double a, double x, double y, double z);
    void rot(double a, double x, double y, double z, double px, double py, double pz);
    void rotQ(double w, double x, double y, double z);
    void addQuaternion(double w, double x, double y, double z, double tx, double ty, double tz);
    // v = quaternion, and when n is 7 a translation after it.
    void addQuaternion(const double* v, int n);
    void addQuaternion(const float* v, int n);
    // b applied after this transform.
    CRefSysXform& operator*=(const CRefSysXform& b);
    // Inverse of a rigid transform (row 3 unchanged).
    void fast_invert();
    void enforce_rigidity();

    void apply(const double* in, double* out) const;
    void apply(const float* in, float* out) const;
    void operator()(double* v) const { apply(v, v); }
    void operator()(float* v) const { apply(v, v); }
    // Inverse of a rigid transform: R^T (in - t).
    void apply_inv(const double* in, double* out) const;
    void apply_inv(const float* in, float* out) const;
    // Directions and normals: R in, divided by the w of apply.
    void apply_nrm(const double* in, double* out) const;
    void apply_nrm(const float* in, float* out) const;
    CRefSysXformPoint unproject(double x, double y, double z) const;
    // Reads only M00, M03, M11, M13, M32, M33 (a projection matrix).
    CRefSysXformPoint unproject_fast(double x, double y, double z) const;

private:
    // this = b * this
    void PreMultiply(const CRefSysXform& b);

    double m_m[16];
};
static_assert(sizeof(CRefSysXform) == 16 * sizeof(double));
