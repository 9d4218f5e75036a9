// libwin16.so: the platform of the capture programs (the Windows stand-in
// on X11, the DOS drives, the display adapter) in one shared copy, which
// the front end and the capture library it loads both use.

namespace {

[[gnu::used]] const char kDescription[] = "Windows stand-in for the Zentrope capture programs";

}  // namespace
