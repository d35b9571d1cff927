/*
 * Moves playback positions on by the time it is handed, with nothing to hear. Both kinds of source
 * share advancePosition, which uses up the delay before it adds frames. The plain source starts
 * over at its end, while the streamed one treats the position as an offset into the current block
 * and reads another block each time that offset passes the block's length.
 */
#include "audio/NullAudioSource.h"

#include "audio/IStreamedAudioData.h"
#include "audio/NullAudioBuffer.h"
#include "audio/NullAudioDevice.h"

#include <algorithm>

NullAudioSource::NullAudioSource(NullAudioDevice* device, const NullAudioBuffer& buffer)
    : m_lengthFrames(buffer.getFrames()),
      m_sampleRate(buffer.getSampleRate()),
      m_bytesPerFrame(buffer.getBytesPerFrame()),
      m_sizeBytes(buffer.getSizeBytes()),
      m_device(device)
{
}

NullAudioSource::~NullAudioSource()
{
    m_device->removeSource(this);
}

void NullAudioSource::play(float, float pitch, uint32_t, float, float delayMs, IAudioSource*)
{
    m_playing = true;
    // The pitch is a divisor in advancePosition, so the lower bound also keeps zero out of that
    // division.
    m_pitch = pitch > 0.01f ? pitch : 0.01f;
    // Milliseconds become frames: 500 ms at 44100 Hz is 22050. A negative delay counts as none.
    const double delay = static_cast<double>(m_sampleRate) * delayMs * 0.001;
    m_delay = delay > 0.0 ? static_cast<uint32_t>(delay) : 0;
}

void NullAudioSource::setPitch(float pitch)
{
    m_pitch = pitch > 0.1f ? pitch : 0.1f;
}

void NullAudioSource::advancePosition(float elapsedMs)
{
    // At 44100 Hz and pitch 1, 10 ms are 441 frames; with a delay of 100 left, the delay drops to
    // 0 and the position moves by 341.
    uint32_t frames = static_cast<uint32_t>(static_cast<double>(m_sampleRate) / m_pitch * elapsedMs * 0.001);
    const uint32_t absorbed = std::min(frames, m_delay);
    m_delay -= absorbed;
    frames -= absorbed;
    m_position += frames;
}

bool NullAudioSource::advance(float elapsedMs)
{
    if (!m_playing)
        return false;
    advancePosition(elapsedMs);
    if (m_position >= m_lengthFrames)
    {
        m_position = 0;
        return true;
    }
    return false;
}

NullAudioStreamedSource::NullAudioStreamedSource(NullAudioDevice* device, const NullAudioStreamedBuffer& buffer)
    : NullAudioSource(device, buffer), m_stream(buffer.getStream()), m_scratch(new uint8_t[m_sizeBytes + 1]())
{
    // As every reader of a stream does: started when made, stopped when it goes.
    m_stream->start();
    bool ended = false;
    m_stream->read(m_sizeBytes, m_scratch.get(), &ended);
}

NullAudioStreamedSource::~NullAudioStreamedSource()
{
    // Runs before the base destructor takes the source off the device's list; the stream must
    // still exist here.
    m_stream->stop();
}

void NullAudioStreamedSource::play(float, float, uint32_t playCount, float, float, IAudioSource*)
{
    m_playing = true;
    m_playsLeft = playCount;
    m_endless = playCount == 0;
}

void NullAudioStreamedSource::stop(float, float)
{
    m_playing = false;
    m_stream->reset();
    m_framesConsumed = 0;
}

bool NullAudioStreamedSource::advance(float elapsedMs)
{
    // A length of zero has to leave here, since the loop below would subtract nothing and not end.
    if (!m_playing || (m_playsLeft == 0 && !m_endless) || m_lengthFrames == 0)
        return true;
    advancePosition(elapsedMs);
    // One block per block duration: the frames beyond a block carry over to the next,
    // so the stream is pulled at the pace of real time whatever the update interval.
    while (m_position >= m_lengthFrames)
    {
        // With blocks of 1024 frames, a position of 2500 causes two reads and leaves 452.
        m_position -= m_lengthFrames;
        bool ended = false;
        const uint32_t bytes = std::min(m_stream->read(m_sizeBytes, m_scratch.get(), &ended), m_sizeBytes);
        if (bytes == m_sizeBytes)
        {
            m_framesConsumed += m_lengthFrames;
            continue;
        }
        // A short read counts just the frames it delivered.
        m_framesConsumed += bytes / m_bytesPerFrame;
        if (!ended)
            continue;  // nothing more ready yet: the stream has not ended
        m_stream->reset();
        if (!m_endless)
            --m_playsLeft;
        // An endless source also has m_playsLeft at 0, so the flag must be tested too. With a play
        // count of 2, the first end leaves 1 and reading goes on; the second leaves 0 and stops.
        if (m_playsLeft == 0 && !m_endless)
        {
            stop(0.0f, 0.0f);
            break;
        }
    }
    return true;
}
