/*
 * Maps file extensions to loader numbers and flags, one table per kind of device.
 */
#include "audio/AudioLoaderTables.h"

const AudioLoaderEntry kSoftAudioLoaderTable[] = {
    {".ogg", AudioLoaderKindEncoded, AudioLoaderFlagPreferSibling},
    {".oga", AudioLoaderKindEncoded, AudioLoaderFlagPreferSibling},
    {".wav", AudioLoaderKindWav, AudioLoaderFlagRawWarning},
    {".xma", AudioLoaderKindWav, AudioLoaderFlagRawWarning},
    {".mp3", AudioLoaderKindMp3, 0},
    {".flac", AudioLoaderKindFlac, 0},
    {nullptr, 0, 0},
};

// Leaves out MP3, FLAC and XMA, and gives WAV no raw-format warning; Ogg rows match the table
// above.
const AudioLoaderEntry kNullAudioLoaderTable[] = {
    {".ogg", AudioLoaderKindEncoded, AudioLoaderFlagPreferSibling},
    {".oga", AudioLoaderKindEncoded, AudioLoaderFlagPreferSibling},
    {".wav", AudioLoaderKindWav, 0},
    {nullptr, 0, 0},
};
