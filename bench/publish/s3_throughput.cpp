// Upload throughput to S3-compatible storage (OpenStack Swift with s3api on 127.0.0.1, started here) for a 20 MB
// object: Optiloom's publisher (the file hashed for x-amz-content-sha256, then sent from the file) against a plain
// libcurl PUT of the same bytes from memory, signed by libcurl, with the payload's hash worked out once beforehand
// (the server checks it as it does Optiloom's) and with an unsigned payload (no hash on either side).
#include "../run_benchmarks.h"
#include "publish/s3_server.h"
#include "transfer/publisher.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/sha.h>

namespace optiloom::bench {
namespace {

constexpr std::size_t kObjectBytes = 20u * 1024u * 1024u;

struct Setup {
    test::S3Server server;
    test::TempDir work;
    std::string content = std::string(kObjectBytes, 'x');
    std::filesystem::path file = work.write("download.zip", content);
    Setup() { server.createBucket("bench"); }
};

Setup& setup() {
    static Setup shared;
    return shared;
}

void BM_OptiloomPublishS3(benchmark::State& state) {
    PublishRequest request;
    request.destination = ParseDestination("s3://test%3Atester@bench/");
    request.password = test::S3Server::kSecret;
    request.s3.endpoint = setup().server.endpoint();
    request.lockFolder = setup().work.path();
    const std::vector<PublishFile> files = {PublishFile{setup().file, {}, "optiloom.zip", "application/zip", {}}};
    for (auto _ : state) {
        PublishS3(request, files);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kObjectBytes));
}

struct Source {
    const std::string* bytes;
    std::size_t offset = 0;
};

size_t readSource(char* buffer, size_t size, size_t count, void* argument) {
    auto* source = static_cast<Source*>(argument);
    const std::size_t length = std::min(size * count, source->bytes->size() - source->offset);
    std::copy_n(source->bytes->data() + source->offset, length, buffer);
    source->offset += length;
    return length;
}

size_t ignoreReply(char*, size_t size, size_t count, void*) {
    return size * count;
}

std::string payloadHash(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    for (const unsigned char byte : digest) {
        static constexpr const char* kDigits = "0123456789abcdef";
        hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return hex;
}

// state.range(0): 1 sends the payload's hash (worked out before the timing), 0 an unsigned payload.
void BM_PlainCurlPut(benchmark::State& state) {
    const std::string url = setup().server.endpoint() + "/bench/plain.zip";
    const std::string header =
        "x-amz-content-sha256: " + (state.range(0) == 1 ? payloadHash(setup().content) : "UNSIGNED-PAYLOAD");
    for (auto _ : state) {
        CURL* curl = curl_easy_init();
        Source source{&setup().content};
        curl_slist* headers = curl_slist_append(nullptr, header.c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, "aws:amz:us-east-1:s3");
        curl_easy_setopt(curl, CURLOPT_USERNAME, test::S3Server::kKeyId);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, test::S3Server::kSecret);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readSource);
        curl_easy_setopt(curl, CURLOPT_READDATA, &source);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kObjectBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ignoreReply);
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        if (code != CURLE_OK || status != 200) {
            state.SkipWithError("the plain upload failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kObjectBytes));
}

BENCHMARK(BM_OptiloomPublishS3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PlainCurlPut)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace
} // namespace optiloom::bench

int main(int argc, char** argv) {
    return optiloom::bench::RunBenchmarks(argc, argv);
}
