// Owners of GLib's references and memory: each releases what it holds once, on every path
// out of the scope, with the release function of its kind.
#pragma once

#include <glib-object.h>

#include <memory>

namespace corvane::shell {

template <auto Release>
struct GReleaser {
    template <class T>
    void operator()(T* held) const noexcept {
        Release(held);
    }
};

// An owner of `T*` that calls `Release` on it: GOwned<GVariant, g_variant_unref>.
template <class T, auto Release>
using GOwned = std::unique_ptr<T, GReleaser<Release>>;

// One reference of a GObject of any type.
template <class T>
using GObjectRef = GOwned<T, g_object_unref>;

// Memory GLib gives to be released with g_free (texts, mostly).
using GText = GOwned<gchar, g_free>;

using GErrorOwner = GOwned<GError, g_error_free>;
using GBytesOwner = GOwned<GBytes, g_bytes_unref>;
using GVariantOwner = GOwned<GVariant, g_variant_unref>;

// Takes ownership of what a call gave: own<g_variant_unref>(reply).
template <auto Release, class T>
GOwned<T, Release> own(T* held) {
    return GOwned<T, Release>(held);
}

template <class T>
GObjectRef<T> own_object(T* held) {
    return GObjectRef<T>(held);
}

}  // namespace corvane::shell
