// A small add-on module: built as a shared object against nothing but the headers, it takes
// CRefSysXform and the 2D solver from the program that loads it. Its constructor checks a few results
// and ends the process: 0 when they are right, 3 when not (before the program shows anything).
#include "platform/geometry/RotoTransSolver.h"
#include "transform/rototransl/RefSysXform.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

bool Near(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

__attribute__((constructor)) void RunInsideTheProgram()
{
    CRefSysXform m;
    m.translate(1, 0, 0);
    m.rotZ(std::acos(-1.0) / 2);
    const double origin[3] = {0, 0, 0};
    double out[3];
    m.apply(origin, out);
    bool ok = Near(out[0], 0) && Near(out[1], 1) && Near(out[2], 0) && !m.isIdentity();

    TSmartRef<IGfxRotoTrans> solver = CreateGfxRotoTrans();
    ok = ok && solver && solver->SetKind(GFXRT_KIND_CLASSIC_RIGID) == S_OK;
    GfxRotoTransCouple c;
    c.srcX = 0, c.srcY = 0, c.dstX = 10, c.dstY = 20;
    ok = ok && solver->AddCouple(&c) == S_OK;
    c.srcX = 1, c.srcY = 0, c.dstX = 10, c.dstY = 21;
    ok = ok && solver->AddCouple(&c) == S_OK && solver->Solve() == S_OK;
    const T_POINT2D in{2, 0};
    T_POINT2D img;
    ok = ok && solver->Transform(&in, &img) == S_OK && Near(img.X, 10) && Near(img.Y, 22);
    solver = nullptr;

    std::printf(ok ? "module ok\n" : "module: wrong results\n");
    std::fflush(stdout);
    _exit(ok ? 0 : 3);
}

} // namespace
