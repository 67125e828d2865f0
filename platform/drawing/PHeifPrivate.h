/*
 * Loads libheif at run time with dlopen and hands out its functions as a table of typed pointers.
 * PHeif() builds the table on its first call and gives the same pointer, or the same null, on
 * later ones. The table is all or nothing, so a caller that gets a non-null result may use its
 * members without testing them one by one. Calls must go through the table: a direct call to a
 * heif_ function would tie the program to the library when it is linked.
 */
#pragma once

// libheif, opened on the first HEIF image read or written: its codecs'
// libraries are large, and a program that never meets a HEIF image (the
// sound converter) does not load them at its start.

#include <dlfcn.h>

#include <libheif/heif.h>

// decltype takes each type from libheif's header without evaluating the operand, so naming a
// function here makes no link reference to it. A new function needs both a member here and a load
// line in PHeif(); with the member alone it would stay null while PHeif() still reports success.
struct PHeifLibrary {
    decltype(&::heif_check_filetype) check_filetype = nullptr;
    decltype(&::heif_context_alloc) context_alloc = nullptr;
    decltype(&::heif_context_free) context_free = nullptr;
    decltype(&::heif_context_set_maximum_image_size_limit) context_set_maximum_image_size_limit = nullptr;
    decltype(&::heif_context_set_max_decoding_threads) context_set_max_decoding_threads = nullptr;
    // The context goes on reading the caller's bytes, so the buffer must stay alive until
    // context_free.
    decltype(&::heif_context_read_from_memory_without_copy) context_read_from_memory_without_copy = nullptr;
    decltype(&::heif_context_get_primary_image_handle) context_get_primary_image_handle = nullptr;
    decltype(&::heif_image_handle_get_width) image_handle_get_width = nullptr;
    decltype(&::heif_image_handle_get_height) image_handle_get_height = nullptr;
    decltype(&::heif_image_handle_has_alpha_channel) image_handle_has_alpha_channel = nullptr;
    decltype(&::heif_image_handle_release) image_handle_release = nullptr;
    decltype(&::heif_decode_image) decode_image = nullptr;
    decltype(&::heif_image_get_width) image_get_width = nullptr;
    decltype(&::heif_image_get_height) image_get_height = nullptr;
    decltype(&::heif_image_get_plane_readonly) image_get_plane_readonly = nullptr;
    decltype(&::heif_image_get_plane) image_get_plane = nullptr;
    decltype(&::heif_image_release) image_release = nullptr;
    decltype(&::heif_context_get_encoder_for_format) context_get_encoder_for_format = nullptr;
    decltype(&::heif_image_create) image_create = nullptr;
    decltype(&::heif_image_add_plane) image_add_plane = nullptr;
    decltype(&::heif_encoder_set_parameter_string) encoder_set_parameter_string = nullptr;
    decltype(&::heif_encoder_set_lossy_quality) encoder_set_lossy_quality = nullptr;
    decltype(&::heif_encoder_release) encoder_release = nullptr;
    decltype(&::heif_context_encode_image) context_encode_image = nullptr;
    decltype(&::heif_context_write) context_write = nullptr;
    decltype(&::heif_have_encoder_for_format) have_encoder_for_format = nullptr;
};

// F is deduced from the member, so the symbol gets the type that libheif's header declares. dlsym
// matches the name alone, so the member and the string must name the same function; the compiler
// cannot check it.
template <class F>
bool PHeifLoadFunction(F& function, void* library, const char* name)
{
    // A null handle must not reach dlsym: glibc takes it as RTLD_DEFAULT and would search the
    // whole process instead of failing.
    function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

// Null when the library or one of its functions is missing.
inline const PHeifLibrary* PHeif()
{
    // The initialiser runs once, even when several threads arrive together. A failure is kept as
    // well: after one null there is no second dlopen.
    static const PHeifLibrary* const library = [] {
        // Static, because the returned pointer outlives the lambda.
        static PHeifLibrary h;
        // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps
        // the library's symbols from resolving references in others. The handle is not closed, so
        // the pointers stay valid.
        void* library = dlopen(DUVEZIZ_HEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
        bool ok = true;
        // The load stands to the left of "&& ok" so that it runs even after an earlier failure.
        // Once false, ok stays false.
        ok = PHeifLoadFunction(h.check_filetype, library, "heif_check_filetype") && ok;
        ok = PHeifLoadFunction(h.context_alloc, library, "heif_context_alloc") && ok;
        ok = PHeifLoadFunction(h.context_free, library, "heif_context_free") && ok;
        ok = PHeifLoadFunction(h.context_set_maximum_image_size_limit, library, "heif_context_set_maximum_image_size_limit") && ok;
        ok = PHeifLoadFunction(h.context_set_max_decoding_threads, library, "heif_context_set_max_decoding_threads") && ok;
        ok = PHeifLoadFunction(h.context_read_from_memory_without_copy, library, "heif_context_read_from_memory_without_copy") && ok;
        ok = PHeifLoadFunction(h.context_get_primary_image_handle, library, "heif_context_get_primary_image_handle") && ok;
        ok = PHeifLoadFunction(h.image_handle_get_width, library, "heif_image_handle_get_width") && ok;
        ok = PHeifLoadFunction(h.image_handle_get_height, library, "heif_image_handle_get_height") && ok;
        ok = PHeifLoadFunction(h.image_handle_has_alpha_channel, library, "heif_image_handle_has_alpha_channel") && ok;
        ok = PHeifLoadFunction(h.image_handle_release, library, "heif_image_handle_release") && ok;
        ok = PHeifLoadFunction(h.decode_image, library, "heif_decode_image") && ok;
        ok = PHeifLoadFunction(h.image_get_width, library, "heif_image_get_width") && ok;
        ok = PHeifLoadFunction(h.image_get_height, library, "heif_image_get_height") && ok;
        ok = PHeifLoadFunction(h.image_get_plane_readonly, library, "heif_image_get_plane_readonly") && ok;
        ok = PHeifLoadFunction(h.image_get_plane, library, "heif_image_get_plane") && ok;
        ok = PHeifLoadFunction(h.image_release, library, "heif_image_release") && ok;
        ok = PHeifLoadFunction(h.context_get_encoder_for_format, library, "heif_context_get_encoder_for_format") && ok;
        ok = PHeifLoadFunction(h.image_create, library, "heif_image_create") && ok;
        ok = PHeifLoadFunction(h.image_add_plane, library, "heif_image_add_plane") && ok;
        ok = PHeifLoadFunction(h.encoder_set_parameter_string, library, "heif_encoder_set_parameter_string") && ok;
        ok = PHeifLoadFunction(h.encoder_set_lossy_quality, library, "heif_encoder_set_lossy_quality") && ok;
        ok = PHeifLoadFunction(h.encoder_release, library, "heif_encoder_release") && ok;
        ok = PHeifLoadFunction(h.context_encode_image, library, "heif_context_encode_image") && ok;
        ok = PHeifLoadFunction(h.context_write, library, "heif_context_write") && ok;
        ok = PHeifLoadFunction(h.have_encoder_for_format, library, "heif_have_encoder_for_format") && ok;
        return ok ? &h : nullptr;
    }();
    return library;
}
