// Dumps a single-byte charset of the Java runtime as byte -> Unicode lines
// for the table generator (gen_enctables.py).
//
// usage: java tools/DumpCharset.java CHARSET TABLE-NAME > xmods/Encode/data/TABLE-NAME.txt
//
// Run by hand once with Debian's openjdk-17; the output is committed, so no
// Java runtime takes part in the build.  Bytes the charset reports as
// unmappable stay unmapped.
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CodingErrorAction;

public class DumpCharset {
    public static void main(String[] args) throws Exception {
        Charset cs = Charset.forName(args[0]);
        CharsetDecoder d = cs.newDecoder()
            .onMalformedInput(CodingErrorAction.REPORT)
            .onUnmappableCharacter(CodingErrorAction.REPORT);
        System.out.println("# " + args[1] + ": charset " + cs.name() + " of OpenJDK "
                           + System.getProperty("java.runtime.version") + " ("
                           + System.getProperty("java.vendor") + ").");
        System.out.println("# Written by tools/DumpCharset.java.");
        for (int b = 0; b < 256; b++) {
            try {
                CharBuffer c = d.reset().decode(ByteBuffer.wrap(new byte[] { (byte) b }));
                StringBuilder sb = new StringBuilder();
                c.toString().codePoints().forEach(cp -> sb.append(String.format(" U+%04X", cp)));
                System.out.println(String.format("0x%02X", b) + sb);
            } catch (CharacterCodingException e) {
                // unmapped
            }
        }
    }
}
