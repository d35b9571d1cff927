/*
 * Feeds a voice from a stream through a small ring of reusable blocks. readBlock takes a free
 * block, fills it by one stream read, converting through the scratch buffer unless the stream's
 * format fits, and lends it out until releaseBlock puts it back. Paths that deliver no data must
 * return the block themselves, or the ring would run dry.
 */
#include "audio/SoftAudioStreamedReader.h"

#include "audio/AudioFormat.h"
#include "audio/IStreamedAudioData.h"
#include "audio/SoftAudioBuffer.h"
#include "audio/SoftAudioDevice.h"

#include <algorithm>

SoftAudioStreamedReader::SoftAudioStreamedReader(SoftAudioBuffer* buffer, IStreamedAudioData* stream,
                                                 uint32_t bytesPerFrame, uint32_t channels)
    : m_buffer(buffer),
      m_stream(stream),
      m_blockSize(stream->getBlockSize()),
      m_blockFrames(bytesPerFrame > 0 ? m_blockSize / bytesPerFrame : 0),
      m_bytesPerFrame(bytesPerFrame),
      m_channels(channels)
{
    const uint32_t format = buffer->getFormat();
    m_direct = (format == AudioFormatFloatMono || format == AudioFormatFloatStereo) && !buffer->isInterleaved();
    const size_t blockFloats = static_cast<size_t>(m_channels) * m_blockFrames;
    m_blocks.reset(new float[blockFloats * kBlockCount]());
    m_scratch.reset(new uint8_t[std::max<uint32_t>(m_blockSize, 1)]());
    for (uint32_t i = 0; i < kBlockCount; ++i)
        putFreeBlock(m_blocks.get() + blockFloats * i);
    m_memoryBytes = static_cast<uint32_t>(blockFloats * 4 * kBlockCount) + m_blockSize;
    m_buffer->getDevice()->addAudioMemory(m_memoryBytes);
    m_stream->start();
}

SoftAudioStreamedReader::~SoftAudioStreamedReader()
{
    m_stream->stop();
    m_buffer->getDevice()->removeAudioMemory(m_memoryBytes);
}

float* SoftAudioStreamedReader::takeFreeBlock()
{
    if (m_freeCount == 0)
        return nullptr;
    float* block = m_free[m_freeFirst];
    m_freeFirst = (m_freeFirst + 1) % kBlockCount;
    --m_freeCount;
    return block;
}

void SoftAudioStreamedReader::putFreeBlock(float* block)
{
    if (block == nullptr || m_freeCount == kBlockCount)
        return;
    // The slot behind the last free block: with first 3 and count 2, (3 + 2) % 4 is slot 1.
    m_free[(m_freeFirst + m_freeCount) % kBlockCount] = block;
    ++m_freeCount;
}

void SoftAudioStreamedReader::releaseBlock(ReaderBlock& block)
{
    putFreeBlock(block.data);
}

uint32_t SoftAudioStreamedReader::readInto(float* block, bool& streamEnded)
{
    streamEnded = false;
    void* target = m_direct ? static_cast<void*>(block) : static_cast<void*>(m_scratch.get());
    // A stream never gets to hand back more than it was asked for.
    return std::min(m_stream->read(m_blockSize, target, &streamEnded), m_blockSize);
}

void SoftAudioStreamedReader::deliver(ReaderBlock& out, float* block, uint32_t bytes)
{
    // Never a division by 0: with a frame size of 0, readBlock skips the read and leaves before it
    // gets here.
    const uint32_t frames = bytes / m_bytesPerFrame;
    if (!m_direct)
        m_buffer->convertToPlanar(block, m_scratch.get(), frames, m_blockFrames);
    // The capacity stays the full block size after a short read, because the second channel lies
    // that far behind the first.
    out = {block, m_blockFrames, frames, m_framesDelivered};
    m_framesDelivered += frames;
}

bool SoftAudioStreamedReader::readBlock(ReaderBlock& out, uint32_t& playsDone, uint32_t playCount)
{
    // Several requests made between two reads collapse into one reset, which also wakes a reader
    // that had ended. The count of plays is left alone.
    if (m_pendingReset.exchange(-1, std::memory_order_acq_rel) != -1)
    {
        m_framesDelivered = 0;
        m_stream->reset();
        m_ended = false;
    }
    if (m_ended)
        return false;

    float* block = takeFreeBlock();
    // With every block lent out, the answer is an empty block and true, since false would end the
    // voice.
    if (block == nullptr)
    {
        out = {nullptr, 0, 0, m_framesDelivered};
        return true;
    }
    bool streamEnded = false;
    uint32_t bytes = m_bytesPerFrame > 0 ? readInto(block, streamEnded) : 0;
    // Bytes count before the end flag: a read that brings data is delivered even if it also
    // reports the end, and the play is finished by a read that brings nothing.
    if (bytes > 0)
    {
        deliver(out, block, bytes);
        return true;
    }
    if (!streamEnded)
    {
        // Nothing ready yet.
        putFreeBlock(block);
        out = {nullptr, 0, 0, m_framesDelivered};
        return true;
    }

    ++playsDone;
    if (playCount != 0 && playsDone == playCount)
    {
        putFreeBlock(block);
        m_ended = true;
        return false;
    }
    m_framesDelivered = 0;
    m_stream->reset();
    bytes = readInto(block, streamEnded);
    if (bytes > 0)
    {
        deliver(out, block, bytes);
        return true;
    }
    putFreeBlock(block);
    // A stream that ends again right after its reset has nothing to play, so even endless play
    // stops. One that is merely not ready gets an empty block and is asked again.
    if (streamEnded)
    {
        m_ended = true;
        return false;
    }
    out = {nullptr, 0, 0, m_framesDelivered};
    return true;
}
