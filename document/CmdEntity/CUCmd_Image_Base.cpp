/*
 * Moves a raster image between the drawing and a command record, and exchanges its placement. The
 * picture is a counted object, so the code mostly concerns who holds a reference and when it is
 * let go. Creating or capturing takes one, Rebuild gives it up once the new entity has the
 * parameters, and discarding or destroying the command drops what is left.
 */
#include "document/CmdEntity/CUCmd_Image_Base.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/raster/RasterImage.h"

namespace {
// Lets go of the record's image object.
void Drop(gcIMAGEPARAMS2& p)
{
    rasterRelease(p.hImage);
    // Zeroing the handle matters because OnDiscard and the destructor can both drop the same
    // record; the reference must be released once.
    p.hImage = 0;
}
} // namespace

CUCmd_Image_CreateEntity::CUCmd_Image_CreateEntity(const CUCmd_Image_CreateEntity_Params& p)
    : CUCmd_Image_Base(p.CadManager, true)
{
    m_Snap.Name = p.Name;
    m_Snap.Code.Set(p.Code);
    m_FileName = p.FileName;
    m_Snap.Layer = p.Layer;
    m_Params = p.Params;
    // Set after the copy, which overwrites Size with the caller's value.
    m_Params.Size = sizeof(gcIMAGEPARAMS2);
    // The copied handle brings no reference with it. When none can be taken the handle is cleared,
    // so Drop never releases a reference the command does not hold.
    if (!rasterAddRef(m_Params.hImage))
        m_Params.hImage = 0;
    m_Flags = p.Flags;
    m_FlagByte = p.FlagByte;
    m_Snap.UserValue = p.UserValue;
}

CUCmd_Image_DeleteEntity::CUCmd_Image_DeleteEntity(CCadEntity* image)
    : CUCmd_Image_Base(image ? image->GetCadManager() : nullptr, false)
{
    m_Snap.EUID = EuidOrZero(image);
}

CUCmd_Image_Base::~CUCmd_Image_Base()
{
    Drop(m_Params);
}

bool CUCmd_Image_Base::CaptureAndDelete()
{
    auto* im = static_cast<CEntityImage*>(m_Snap.Find(ECadObjType::Image));
    if (!im)
        return false;
    m_Snap.Capture(im);
    m_FileName = im->GetFileName();
    m_Flags = im->GetFlags();
    // Any picture still held goes first, since GetParamsEx overwrites its handle.
    Drop(m_Params);
    im->GetParamsEx(&m_Params);
    // Taken while the entity still exists; after the delete below, the command's reference may be
    // the only one keeping the picture.
    if (!rasterAddRef(m_Params.hImage))
        m_Params.hImage = 0;
    m_FlagByte = im->GetDisplayByte();
    m_DrawFlags = im->GetDrawFlags();
    m_Transparency = im->GetTransparency();
    delete im;
    return true;
}

bool CUCmd_Image_Base::Rebuild()
{
    CCadManager* m = m_Snap.Mgr;
    if (!m)
        return false;
    auto* im = new CEntityImage(m);
    m_Snap.Identify(im);
    m_Snap.ApplyCommon(im);
    im->SetFileName(m_FileName);
    im->SetFlags(m_Flags);
    im->SetParamsEx(&m_Params);
    // Comes after SetParamsEx, so the picture is still referenced during the handover. The handle
    // is now 0, and CaptureAndDelete has to fill it again before another Rebuild can show the
    // picture.
    Drop(m_Params);
    im->SetDisplayByte(m_FlagByte);
    im->SetDrawFlags(m_DrawFlags);
    im->SetTransparency(m_Transparency);
    // Asked before Finish, so nothing Finish does to the snapshot can alter the answer.
    const bool back = m_Snap.WasCaptured();
    m_Snap.Finish(im);
    if (!back)
        m->ZOBottom(im); // a new image lies under the vectors
    return true;
}

bool CUCmd_Image_Base::OnDiscard()
{
    Drop(m_Params);
    return CUCmd_EntityBase::OnDiscard();
}

CUCmd_Image_ChangeGeoRef::CUCmd_Image_ChangeGeoRef(CCadEntity* image, const gcIMAGEPARAMS2& params)
    : CCmdEntityPerformer(cpfDefault, QString()), m_Params(params)
{
    m_Params.Size = sizeof(gcIMAGEPARAMS2);
    if (image) {
        m_EUID = image->GetEUID();
        m_Mgr = image->GetCadManager();
    }
    if (rasterAddRef(m_Params.hImage))
        return;
    m_Params.hImage = 0;
    if (image && image->GetObjectID() == ECadObjType::Image)
        m_Params.hImage = static_cast<CEntityImage*>(image)->GetImage();
}

CUCmd_Image_ChangeGeoRef::~CUCmd_Image_ChangeGeoRef()
{
    Drop(m_Params);
}

bool CUCmd_Image_ChangeGeoRef::Swap()
{
    // An image that is gone, or an id that now belongs to another kind of entity, counts as
    // success and leaves the stored placement untouched.
    CBaseEntity* e = m_Mgr && m_EUID ? m_Mgr->FindEntityByEUID(m_EUID) : nullptr;
    if (!e || e->GetObjectID() != ECadObjType::Image)
        return true;
    auto* im = static_cast<CEntityImage*>(e);
    gcIMAGEPARAMS2 present;
    im->GetParamsEx(&present);
    // The outgoing picture is referenced before SetParamsEx replaces it, as the entity may let go
    // of it there.
    if (!rasterAddRef(present.hImage))
        present.hImage = 0;
    im->SetParamsEx(&m_Params);
    Drop(m_Params);
    // The record now holds the placement just replaced, which is why one function serves both
    // directions: execute leaves the old one here, undo leaves the new one.
    m_Params = present;
    return true;
}

bool CUCmd_Image_ChangeGeoRef::OnDiscard()
{
    Drop(m_Params);
    return true;
}
