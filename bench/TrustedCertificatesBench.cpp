#include "base/io/net/TrustedCertificates.h"
#include "platform/PlatformCertificateStore.h"

#include <benchmark/benchmark.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <vector>

// Every start (batch mode included) loads the system bundle through the three
// stores. The reference is a bare PEM read loop over the same bundle, keeping
// every certificate until the end as the list does. On a shared machine compare
// the minima: --benchmark_repetitions=10.

static double minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

static void BM_BarePemReadLoop(benchmark::State& state)
{
    const std::string path = platformCertificateBundlePath();
    size_t count = 0;
    for (auto _ : state)
    {
        BIO* bio = BIO_new_file(path.c_str(), "r");
        if (bio == nullptr)
        {
            state.SkipWithError("no certificate bundle");
            return;
        }
        std::vector<X509*> certificates;
        while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
            certificates.push_back(certificate);
        ERR_clear_error();
        BIO_free(bio);
        count = certificates.size();
        for (X509* certificate : certificates)
            X509_free(certificate);
    }
    state.counters["certificates"] = static_cast<double>(count);
}
BENCHMARK(BM_BarePemReadLoop)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);

static void BM_LoadSystemCertificates(benchmark::State& state)
{
    size_t count = 0;
    for (auto _ : state)
    {
        loadSystemCertificates("CA");
        loadSystemCertificates("AuthRoot");
        loadSystemCertificates("ROOT");
        count = trustedCertificates().size();
        if (count == 0)
        {
            state.SkipWithError("no certificate bundle");
            return;
        }
        trustedCertificates().clear();
    }
    state.counters["certificates"] = static_cast<double>(count);
}
BENCHMARK(BM_LoadSystemCertificates)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
