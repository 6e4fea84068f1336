/*
 * Keeps the token only when GDI+ starts, so a failed start leaves zero and the destructor shuts
 * nothing down.
 */
#include "ui/render/gdiplus_session.h"

#include "ui/render/gdiplus_api.h"

namespace ui {

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok)
    token_ = token;
}

GdiplusSession::~GdiplusSession() {
  if (token_)
    Gdiplus::GdiplusShutdown(token_);
}

}  // namespace ui
