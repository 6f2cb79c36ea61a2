// Font mapping: a request's face name, family, weight, slant and the
// Cyrillic coverage the game's texts need, weighed as the Windows mapper
// weighs them, over the faces the face finder lists (font_face.h).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "layer/gdi/font_mapping.h"

namespace layer {

bool SameFaceName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The face the Windows mapper falls back to when the requested face is not
// installed: Arial for swiss, script, decorative and don't-care requests,
// Times New Roman for roman and Courier New for modern or fixed-pitch ones.
// The system maps these names to their metric-compatible faces (Liberation
// Sans, Serif and Mono) where installed, else to its own default of the kind.
const char* GenericFamily(int pitchAndFamily) {
  if ((pitchAndFamily & 0x3) == 1) return "Courier New";  // FIXED_PITCH
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "Times New Roman";
    case FF_MODERN: return "Courier New";
    default: return "Arial";  // swiss, script, decorative, don't care
  }
}

namespace {

// Choose among a family's faces as the Windows mapper weighs the request:
// the normal width first, then the nearest weight (so FW_THIN gets the
// lightest face there is), then the slant; Cyrillic coverage is required
// when asked for and some face has it.
bool ChooseFromSet(const std::vector<FaceCandidate>& set, int wantWeight, bool wantItalic,
                   bool cyrillic, FaceCandidate& out) {
  bool anyCyrillic = false;
  if (cyrillic) {
    for (const FaceCandidate& face : set) anyCyrillic = anyCyrillic || face.cyrillic;
  }
  long best = -1;
  for (const FaceCandidate& face : set) {
    if (anyCyrillic && !face.cyrillic) continue;
    long score = static_cast<long>(face.widthFromNormal) * 100000L +
                 static_cast<long>(std::abs(face.weight - wantWeight)) * 10L +
                 (face.italic != wantItalic ? 1 : 0);
    // Ties go to the file name, so the choice does not depend on list order.
    if (best < 0 || score < best || (score == best && face.file < out.file)) {
      best = score;
      out = face;
    }
  }
  return best >= 0;
}

}  // namespace

bool ChooseFace(const FontRequest& request, FaceCandidate& out) {
  bool system = SameFaceName(request.face, "System");
  int wantWeight = request.weight <= 0 ? FW_NORMAL : std::min(request.weight, 1000);
  if (system) wantWeight = std::max(wantWeight, FW_BOLD);  // the System font is bold
  // Every text the layer draws is code page 1251, so faces with Cyrillic
  // are preferred whatever the character set (RUSSIAN_CHARSET asks no more).
  const bool cyrillic = true;

  // A face installed under the requested name wins; otherwise the family
  // and the other attributes decide.
  std::vector<FaceCandidate> set;
  if (request.face[0] != '\0' && !system) set = FacesOfFamily(request.face);
  if (set.empty()) {
    std::string family = PreferredFamily(GenericFamily(request.pitchAndFamily), cyrillic);
    if (!family.empty()) set = FacesOfFamily(family.c_str());
  }
  return ChooseFromSet(set, wantWeight, request.italic, cyrillic, out);
}

}  // namespace layer
