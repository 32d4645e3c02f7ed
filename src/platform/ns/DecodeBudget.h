#pragma once
// What reading outside data (a property list, a keyed archive) may cost.
//
// One budget per decode, in estimated bytes allocated: proportional to the input's size,
// with a fixed floor (small inputs may still build small documents) and a cap that follows
// the machine (a share of its memory): every document the machine can hold opens again, and
// no input can make a reader ask for more than the machine has.
// Readers charge it as they build values (each value, dictionary entry, string and data
// once; a value the input shares is built once and charged once) and stop with an error as
// soon as it is spent, so no input can make a reader take more than a fixed multiple of its
// own size. Nested archives charge their enclosing archive's budget.
#include <cstdint>
#include <vector>

namespace ns {

class DecodeBudget {
public:
    static constexpr std::uint64_t kFloor = std::uint64_t(32) << 20; // 32 MB
    // A reference can take one byte of input (lists of up to 256 objects) and builds a value
    // of kValue bytes, with room to spare for what holds it.
    static constexpr std::uint64_t kPerInputByte = 128;
    // The most one decoding may build: half of the memory the process may use (the machine's
    // physical memory, or less where the process is held to less), never under kFloor.
    static std::uint64_t cap();
    // The cap as on a computer with less memory (0: this computer's own again), for tests.
    static void setCapForTesting(std::uint64_t bytes);

    // Estimated costs of what readers build.
    static constexpr std::uint64_t kValue = 64;    // one boxed value (an element)
    static constexpr std::uint64_t kEntry = 128;   // one dictionary entry: node, key, value
    static constexpr std::uint64_t kString = 32;   // a string or data header; plus its bytes
    // One model object: its own storage, and each of its stored fields (a point of a path has
    // six, a layer some eighty and is about 1.3 KB). What a field holds beyond a number (a
    // string, a list, a nested value) is charged as it is built.
    static constexpr std::uint64_t kObject = 256;
    static constexpr std::uint64_t kField = 16;
    // What decoding one stored object charges besides what its fields hold: a model object,
    // or a value (a colour, a list).
    static constexpr std::uint64_t objectCost(bool model, std::uint64_t fields) {
        return (model ? kObject : kValue) + fields * kField;
    }
    // One decoding of a nested archive, besides its bytes: its decoder and tables (decoders
    // are kept and used again, so these are mostly the tables). (The smallest archive is
    // about 50 bytes, so this stays within what its input allows.)
    static constexpr std::uint64_t kArchive = 512;

    // Decoded image pixels have an allowance of their own: compressed images legitimately
    // expand far more than other values (a flat colour compresses a thousandfold).
    static constexpr std::uint64_t kPixelFloor = std::uint64_t(512) << 20; // 512 MB
    static constexpr std::uint64_t kPixelCap = std::uint64_t(2) << 30;     // 2 GB

    explicit DecodeBudget(std::uint64_t inputBytes)
        : limit_(scaled(inputBytes, kFloor, cap())), pixelLimit_(scaled(inputBytes, kPixelFloor, kPixelCap)) {}
    // A budget of exactly `limit` bytes (pixels as for an input of that many bytes).
    static DecodeBudget withLimit(std::uint64_t limit) {
        DecodeBudget budget(0);
        budget.limit_ = limit;
        return budget;
    }

    // One charge as a journal keeps it.
    struct Step {
        enum Kind : unsigned char { Charge, Prepay, Pixels };
        Kind kind = Charge;
        std::uint64_t bytes = 0;
    };
    // While a journal is set, every charge, prepayment and pixel charge is added to it in
    // order, so that a reader can make the very same charges again for what it built once.
    std::vector<Step>* journal() const { return journal_; }
    void setJournal(std::vector<Step>* journal) { journal_ = journal; }
    // Makes `steps` again in order; false at the first one that fails (*failed: its kind).
    bool replay(const std::vector<Step>& steps, Step::Kind* failed) {
        for (const Step& step : steps) {
            const bool paid = step.kind == Step::Pixels   ? chargePixels(step.bytes)
                              : step.kind == Step::Prepay ? prepay(step.bytes)
                                                          : charge(step.bytes);
            if (!paid) {
                *failed = step.kind;
                return false;
            }
        }
        return true;
    }

    // Adds `bytes` to what was spent; false once the budget is exceeded (and from then on).
    // What was paid ahead (prepay) is used up first.
    bool charge(std::uint64_t bytes) {
        if (journal_) [[unlikely]]
            journal_->push_back(Step{Step::Charge, bytes});
        return spend(bytes);
    }
    // Charges now what later charges will bring at least (the sum of the least each of many
    // values will cost once built), so that a reader can refuse what it cannot afford before
    // building any of it; the later charges use the prepaid bytes up before spending more, so
    // nothing is counted twice.
    bool prepay(std::uint64_t bytes) {
        if (journal_) [[unlikely]]
            journal_->push_back(Step{Step::Prepay, bytes});
        if (!spend(bytes))
            return false;
        prepaid_ += bytes;
        return true;
    }
    bool chargeString(std::uint64_t characters) { return charge(kString + 2 * characters); }
    bool chargeData(std::uint64_t bytes) { return charge(kString + bytes); }
    bool chargePixels(std::uint64_t bytes) {
        if (journal_) [[unlikely]]
            journal_->push_back(Step{Step::Pixels, bytes});
        pixels_ = bytes > pixelLimit_ - (pixels_ < pixelLimit_ ? pixels_ : pixelLimit_) ? pixelLimit_ + 1
                                                                                        : pixels_ + bytes;
        return pixels_ <= pixelLimit_;
    }

    bool exhausted() const { return spent_ > limit_; }
    std::uint64_t limit() const { return limit_; }
    std::uint64_t spent() const { return spent_; }

private:
    bool spend(std::uint64_t bytes) {
        if (prepaid_ != 0) [[unlikely]] {
            const std::uint64_t used = bytes < prepaid_ ? bytes : prepaid_;
            prepaid_ -= used;
            bytes -= used;
        }
        spent_ = bytes > limit_ - (spent_ < limit_ ? spent_ : limit_) ? limit_ + 1 : spent_ + bytes;
        return spent_ <= limit_;
    }

    static std::uint64_t scaled(std::uint64_t inputBytes, std::uint64_t floor, std::uint64_t cap) {
        const std::uint64_t v = inputBytes > cap / kPerInputByte ? cap : inputBytes * kPerInputByte;
        return v < floor ? floor : v;
    }

    std::uint64_t limit_ = 0;
    std::uint64_t pixelLimit_ = 0;
    std::uint64_t spent_ = 0;
    std::uint64_t prepaid_ = 0;
    std::uint64_t pixels_ = 0;
    std::vector<Step>* journal_ = nullptr;
};

} // namespace ns
