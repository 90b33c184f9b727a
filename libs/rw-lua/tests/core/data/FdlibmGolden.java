// Writes fdlibm_golden.txt: inputs and the results of the reference strict
// math functions, as IEEE bit patterns in hexadecimal. Run with
//   java tests/core/data/FdlibmGolden.java > tests/core/data/fdlibm_golden.txt
// (-Dn=COUNT sets the number of random cases per function; 200 by default).
import java.util.Random;

public class FdlibmGolden {
  static final Random rng = new Random(20261217L);

  static String hex(double d) { return String.format("%016x", Double.doubleToRawLongBits(d)); }

  static double anyFinite() {
    while (true) {
      double d = Double.longBitsToDouble(rng.nextLong());
      if (!Double.isNaN(d) && !Double.isInfinite(d)) return d;
    }
  }

  static double range(double lo, double hi) { return lo + (hi - lo) * rng.nextDouble(); }

  static double logUniform(int minExp, int maxExp) {
    double m = 1.0 + rng.nextDouble();
    int e = minExp + rng.nextInt(maxExp - minExp + 1);
    return (rng.nextBoolean() ? -1 : 1) * Math.scalb(m, e);
  }

  static final double[] SPECIAL = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, Double.POSITIVE_INFINITY,
      Double.NEGATIVE_INFINITY, Double.NaN, Double.MIN_VALUE, Double.MIN_NORMAL, Double.MAX_VALUE,
      Math.PI, Math.PI / 2, Math.PI / 4, 1e-300, 1e300, 3.0, 10.0, 0.1, 709.78, -745.1, 1e-9, 100.0};

  interface F1 { double f(double x); }
  interface F2 { double f(double x, double y); }

  static void one(String name, F1 f, double[] xs) {
    for (double x : SPECIAL) System.out.println(name + " " + hex(x) + " " + hex(f.f(x)));
    for (double x : xs) System.out.println(name + " " + hex(x) + " " + hex(f.f(x)));
  }

  static double[] mix(int n, double small, double mid, double big) {
    double[] out = new double[n];
    for (int i = 0; i < n; i++) {
      switch (i % 5) {
        case 0: out[i] = range(-small, small); break;
        case 1: out[i] = range(-mid, mid); break;
        case 2: out[i] = logUniform(-40, (int) Math.round(Math.log(big) / Math.log(2))); break;
        case 3: out[i] = anyFinite(); break;
        default: out[i] = range(-1, 1); break;
      }
    }
    return out;
  }

  static double[] positive(int n) {
    double[] out = new double[n];
    for (int i = 0; i < n; i++) {
      switch (i % 4) {
        case 0: out[i] = range(0, 4); break;
        case 1: out[i] = Math.abs(anyFinite()); break;
        case 2: out[i] = 1.0 + range(-1e-6, 1e-6); break;
        default: out[i] = Math.abs(logUniform(-1074, 1023)); break;
      }
    }
    return out;
  }

  public static void main(String[] args) {
    final int n = Integer.parseInt(System.getProperty("n", "200"));
    one("sin", StrictMath::sin, mix(n, 4, 1e6, 1e300));
    one("cos", StrictMath::cos, mix(n, 4, 1e6, 1e300));
    one("tan", StrictMath::tan, mix(n, 4, 1e6, 1e300));
    one("asin", StrictMath::asin, mix(n, 1, 1, 1));
    one("acos", StrictMath::acos, mix(n, 1, 1, 1));
    one("atan", StrictMath::atan, mix(n, 4, 100, 1e300));
    one("exp", StrictMath::exp, mix(n, 2, 700, 1000));
    one("log", StrictMath::log, positive(n));
    one("log10", StrictMath::log10, positive(n));
    for (double y : SPECIAL)
      for (double x : SPECIAL) System.out.println("atan2 " + hex(y) + " " + hex(x) + " " + hex(StrictMath.atan2(y, x)));
    for (int i = 0; i < n; i++) {
      double y = i % 2 == 0 ? range(-10, 10) : anyFinite();
      double x = i % 3 == 0 ? range(-10, 10) : anyFinite();
      System.out.println("atan2 " + hex(y) + " " + hex(x) + " " + hex(StrictMath.atan2(y, x)));
    }
    for (double x : SPECIAL)
      for (double y : SPECIAL) System.out.println("pow " + hex(x) + " " + hex(y) + " " + hex(StrictMath.pow(x, y)));
    for (int i = 0; i < 2 * n; i++) {
      double x, y;
      switch (i % 6) {
        case 0: x = range(0, 100); y = range(-50, 50); break;
        case 1: x = range(-100, 0); y = rng.nextInt(41) - 20; break;  // negative base, integer power
        case 2: x = 1.0 + range(-1e-9, 1e-9); y = range(-1e12, 1e12); break;
        case 3: x = Math.abs(anyFinite()); y = range(-3, 3); break;
        case 4: x = range(0, 2); y = range(-1100, 1100); break;  // near overflow and underflow
        default: x = anyFinite(); y = anyFinite(); break;
      }
      System.out.println("pow " + hex(x) + " " + hex(y) + " " + hex(StrictMath.pow(x, y)));
    }
  }
}
