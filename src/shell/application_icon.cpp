/*
 * Decodes each stored PNG of the icon into a pixbuf and gives GTK the ones that decode as the
 * default icon list for windows; images that fail to decode are skipped, and with none at all
 * nothing is set.
 */
#include "shell/application_icon.h"

#include <gtk/gtk.h>

namespace qinghe::shell {
namespace {

GdkPixbuf* decode_png(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // Close runs even after a failed write, so the loader is finished before it is unreffed; the
  // pixbuf is taken only when both the write and the close succeeded.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The pixbuf belongs to the loader, so this extra reference keeps it alive past the unref
    // below; g_list_free_full drops it later.
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

void use_application_icon_for_windows() {
  GList* icons = nullptr;
  for (const IconImage& image : application_icon_images()) {
    if (GdkPixbuf* pixbuf = decode_png(image.png)) icons = g_list_append(icons, pixbuf);
  }
  if (!icons) return;  // a window without our icon still works
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace qinghe::shell
