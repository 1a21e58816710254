#pragma once
// The books' points in the store: a point made in a book is that book's own (its roto-translation
// moves it, another book's leaves it); fbCreatePoint makes a point of no book.

#include "platform/fieldbook/FieldBook.h"

// A new point under the UID (replacing one that had it) in the book of bookUID, returned held.
TSmartRef<IFBPoint> fbCreateBookPoint(uint32_t uid, uint32_t bookUID);
// The UID of the book a stored point is in, 0 for none or an unknown UID.
uint32_t fbPointBookUID(uint32_t uid);
