#pragma once

// Tags of a media file, as UTF-8 texts (empty when absent).
class IMediaMetaData
{
public:
    virtual ~IMediaMetaData() = default;

    virtual const char* getArtist() = 0;
    virtual const char* getAlbum() = 0;
    virtual const char* getTitle() = 0;
};
