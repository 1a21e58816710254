#pragma once
// The main window's image loading (the image command, an image file named by a command's
// parameter or dropped on the window).

#include <QString>

class CDocument;
class TBaseMainForm;

// Loads a raster image (path asked for when empty) into the document (null: the active one):
// placed by its world file when there is one (asking first unless quietWorldFile), else by the
// new-image dialog when a CAD window is active; "Georeferenzia" there selects the new image and
// runs image.georef on it. Ends by fitting the main view to the drawing unless fitToImage
// already showed the image. A file that cannot be read says why.
void LoadImage(TBaseMainForm* form, CDocument* document, const QString& path, bool fitToImage, bool quietWorldFile);
