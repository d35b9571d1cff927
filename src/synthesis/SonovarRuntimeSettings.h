#pragma once

// Common base of the runtime settings that carries type information only.
class SonovarRuntimeSettings
{
public:
    SonovarRuntimeSettings() = default;
    virtual ~SonovarRuntimeSettings() = default;

protected:
    // Protected so that a derived object is never sliced through the base.
    SonovarRuntimeSettings(const SonovarRuntimeSettings&) = default;
    SonovarRuntimeSettings& operator=(const SonovarRuntimeSettings&) = default;
    SonovarRuntimeSettings(SonovarRuntimeSettings&&) = default;
    SonovarRuntimeSettings& operator=(SonovarRuntimeSettings&&) = default;
};
