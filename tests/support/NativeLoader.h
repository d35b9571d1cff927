#pragma once

#include "base/io/FileSystem.h"
#include "base/io/NativeFileLoader.h"

// The process-wide file system serves native paths, as after start-up.
inline void registerNativeLoaderOnce()
{
    static const bool registered = [] {
        FileSystem::instance().addFileLoader(new NativeFileLoader(-1, "", "", ""));
        return true;
    }();
    (void)registered;
}
