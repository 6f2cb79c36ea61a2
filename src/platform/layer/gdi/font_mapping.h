// Font mapping: the installed face that a font request gets, chosen the way
// the Windows font mapper chooses when the requested face is not there.
#pragma once

#include "layer/gdi/font_face.h"
#include "layer/gdi/gdi_objects.h"

namespace layer {

// Face names compare without regard to case.
bool SameFaceName(const char* a, const char* b);
// The stand-in face the mapper asks for when the requested one is missing.
const char* GenericFamily(int pitchAndFamily);
// The face for the request; false when there is none at all.
bool ChooseFace(const FontRequest& request, FaceCandidate& out);

}  // namespace layer
