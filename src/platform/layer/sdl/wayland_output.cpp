// The backend's one look at a Wayland compositor of its own: the outputs'
// scale, read before SDL's video starts, on a connection opened and
// closed here.
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sdl_backend.h"

namespace sdl {

namespace {

struct Outputs {
  int scale = 0;  // the largest an output has announced
  int count = 0;
};

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output*, int32_t factor) {
  auto& outputs = *static_cast<Outputs*>(data);
  outputs.scale = std::max(outputs.scale, static_cast<int>(factor));
}

// Bound at version 2: the later events (name, description) never come.
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale, nullptr, nullptr};

struct Registry {
  Outputs outputs;
  wl_output* bound[8] = {};
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& self = *static_cast<Registry*>(data);
  // The scale event came with version 2 of the output.
  if (std::strcmp(interface, "wl_output") != 0 || version < 2 || self.outputs.count >= 8) return;
  auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
  self.bound[self.outputs.count++] = output;
  wl_output_add_listener(output, &kOutputListener, &self.outputs);
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

int WaylandOutputScale() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 0;
  Registry self;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &self);
  // The globals, then the outputs' own events.
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  for (int i = 0; i < self.outputs.count; ++i) wl_output_destroy(self.bound[i]);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return self.outputs.scale;
}

}  // namespace sdl
