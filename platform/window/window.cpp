#include "platform/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>

namespace mr {

namespace {
SDL_Window* win(void* w) {
  return static_cast<SDL_Window*>(w);
}
bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The window as the X server knows it; null display on any other video driver.
struct XWindowOf {
  Display* display = nullptr;
  ::Window window = 0;
};
XWindowOf xWindowOf(void* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(win(w), &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// Whether a window manager runs on the X display (it names itself on the root window). Without
// one nobody acts on a request for full screen: the window keeps its size.
bool windowManagerRuns(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, XDefaultRootWindow(display), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &items, &left, &data);
  if (data) XFree(data);
  return status == Success && type != None && format == 32 && items == 1;
}
}  // namespace

bool Window::displayNamed() {
  return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error, bool& noDisplay) {
  noDisplay = true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  std::unique_ptr<Window> w(new Window());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
  if (!w->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  w->fullscreen_ = options.fullscreen;
  w->windowedWidth_ = options.width;
  w->windowedHeight_ = options.height;
  noDisplay = false;
  w->context_ = SDL_GL_CreateContext(win(w->window_));
  if (!w->context_) {
    error = std::string("the game needs OpenGL 3.3 (core profile), which this display does not offer (") +
            SDL_GetError() + ")";
    return nullptr;  // the destructor closes the window
  }
  if (epoxy_gl_version() < 33) {
    int v = epoxy_gl_version();
    error = "this display offers OpenGL " + std::to_string(v / 10) + "." + std::to_string(v % 10) +
            "; the game needs 3.3";
    return nullptr;
  }
  SDL_GL_SetSwapInterval(1);  // refused on Xvfb (no vsync there): harmless
  if (options.fullscreen) {
    const XWindowOf x = xWindowOf(w->window_);
    if (x.display && !windowManagerRuns(x.display)) w->coverScreen();
  }
  w->readSize();
  w->start_ = SDL_GetPerformanceCounter();
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(win(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      closeRequested_ = true;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
      closeRequested_ = true;
      continue;
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) {
      setFullscreen(!fullscreen_);
      continue;
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F1) {
      overlayToggled_ = true;
      continue;
    }
    // A resize, or full screen granted or not: the size drawn for is read again from the window.
    if (e.type == SDL_WINDOWEVENT) readSize();
    for (WindowEventHandler* h : handlers_)
      if (h->handleEvent(e)) break;
  }
}

bool Window::overlayToggled() {
  bool t = overlayToggled_;
  overlayToggled_ = false;
  return t;
}

void Window::addEventHandler(WindowEventHandler* handler, bool first) {
  if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end()) return;
  handlers_.insert(first ? handlers_.begin() : handlers_.end(), handler);
}

void Window::removeEventHandler(WindowEventHandler* handler) {
  handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
}

void Window::readSize() {
  int w = 0, h = 0;
  // On X the server's own size of the window: SDL takes a request for full screen as granted (the
  // screen's size) whether or not anyone acted on it, and a picture drawn for the screen in a
  // window that kept its size shows cut off.
  const XWindowOf x = xWindowOf(window_);
  XWindowAttributes attributes;
  if (x.display && XGetWindowAttributes(x.display, x.window, &attributes)) {
    w = attributes.width;
    h = attributes.height;
  } else {
    SDL_GL_GetDrawableSize(win(window_), &w, &h);
  }
  width_ = std::max(1, w);
  height_ = std::max(1, h);
}

void Window::coverScreen() {
  // Nobody else will, without a window manager: the window covers the screen itself.
  const XWindowOf x = xWindowOf(window_);
  SDL_Rect screen;
  if (!x.display || SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(win(window_))), &screen) != 0)
    return;
  XMoveResizeWindow(x.display, x.window, screen.x, screen.y, static_cast<unsigned>(screen.w),
                    static_cast<unsigned>(screen.h));
  XSync(x.display, False);
}

void Window::setFullscreen(bool on) {
  if (on == fullscreen_) return;
  if (on) {
    SDL_GetWindowSize(win(window_), &windowedWidth_, &windowedHeight_);
    SDL_GetWindowPosition(win(window_), &windowedX_, &windowedY_);
  }
  if (SDL_SetWindowFullscreen(win(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen_ = on;
  const XWindowOf x = xWindowOf(window_);
  const bool bare = x.display && !windowManagerRuns(x.display);
  if (on && bare) coverScreen();
  // Back at the size it had: a window manager restores it by itself, a bare X server does not.
  if (!on && windowedWidth_ > 0 && windowedHeight_ > 0) {
    SDL_SetWindowSize(win(window_), windowedWidth_, windowedHeight_);
    if (bare) SDL_SetWindowPosition(win(window_), windowedX_, windowedY_);
    if (x.display) XSync(x.display, False);
  }
  readSize();
}

void Window::swap() {
  SDL_GL_SwapWindow(win(window_));
}

double Window::seconds() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - start_) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

Image8 Window::readPixels() const {
  Image8 img;
  img.width = width();
  img.height = height();
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(img.width) * img.height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, img.width, img.height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
  // GL's rows come bottom-up.
  img.rgb.resize(raw.size());
  const std::size_t row = static_cast<std::size_t>(img.width) * 3;
  for (int y = 0; y < img.height; ++y)
    std::copy_n(&raw[static_cast<std::size_t>(img.height - 1 - y) * row], row, &img.rgb[y * row]);
  return img;
}

bool Window::screenshot(const std::filesystem::path& file, std::string& error) const {
  return writePng(file, readPixels(), error);
}

bool writePng(const std::filesystem::path& file, const Image8& image, std::string& error) {
  if (!stbi_write_png(file.string().c_str(), image.width, image.height, 3, image.rgb.data(),
                      image.width * 3)) {
    error = file.string() + ": cannot write the PNG";
    return false;
  }
  return true;
}

}  // namespace mr
