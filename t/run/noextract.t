no program here
#!/bin/sh
echo hi
